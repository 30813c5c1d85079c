// The graph as picture files: PNG and SVG bytes of a GraphPicture, drawn by
// the same painter as the window, so a file shows what the window shows.
// Needs a QGuiApplication (the ruler's labels use a font).
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include "GraphPicture.h"

// The picture of the given size (see RenderGraph) as PNG file bytes; empty
// when the size is empty or too large for an image.
QByteArray GraphPng(const GraphPicture& picture, const QSize& size);

// The same picture as an SVG document: one filled rectangle per visible bar,
// in picture coordinates. Empty when the size is empty.
QByteArray GraphSvg(const GraphPicture& picture, const QSize& size);

// Whether a file name asks for SVG: it ends in ".svg", in any case.
bool IsSvgName(const QString& fileName);
