// ent's serial figures as label and text pairs in the user's locale, as the
// statistics panel and vistrel-stat --stats show them after the figures of
// FigureTexts.
#pragma once

#include <optional>
#include <vector>

#include "FigureTexts.h"
#include "SerialFigures.h"

// "Serial correlation": six decimals, "undefined" when all bytes are equal
// or there are none; "Monte Carlo pi": six decimals and the error in
// percent, "3.157137 (error 0.49%)", "n/a" under 6 bytes. Without figures
// (a stored table has no byte order) both read "n/a".
std::vector<FigureText> SerialFigureTexts(const std::optional<SerialFigures>& figures);
