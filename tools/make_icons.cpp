// make_icons: writes the program's icon into an icon theme folder, from the
// same drawing as the window's icon:
//   OUT/scalable/apps/NAME.svg and OUT/SxS/apps/NAME.png for the usual sizes.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgGenerator>
#include <cstdio>

#include "ProgramIconPainting.h"

namespace {

// The sizes desktops look for in the hicolor theme.
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool WritePng(const QString& folder, const QString& name, int side) {
  const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(side);
  if (!QDir().mkpath(dir)) return false;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    PaintProgramIcon(painter, side);
  }
  return image.save(dir + u'/' + name + QStringLiteral(".png"));
}

bool WriteSvg(const QString& folder, const QString& name) {
  const QString dir = folder + QStringLiteral("/scalable/apps");
  if (!QDir().mkpath(dir)) return false;
  constexpr int kSide = 128;
  QSvgGenerator svg;
  svg.setFileName(dir + u'/' + name + QStringLiteral(".svg"));
  svg.setSize(QSize(kSide, kSide));
  svg.setViewBox(QRect(0, 0, kSide, kSide));
  svg.setTitle(QStringLiteral("Vistrel"));
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  PaintProgramIcon(painter, kSide);
  return painter.end();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: make_icons OUT-FOLDER ICON-NAME\n", stderr);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  bool ok = WriteSvg(folder, name);
  for (const int side : kSizes) ok = WritePng(folder, name, side) && ok;
  if (!ok) std::fprintf(stderr, "make_icons: cannot write the icons into %s\n", argv[1]);
  return ok ? 0 : 1;
}
