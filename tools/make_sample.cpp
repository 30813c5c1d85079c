// make_sample: turns data the build holds into the kinds of file that the
// reference tables stand for, the same on every machine.
//
//   make_sample utf16 IN OUT     IN (UTF-8 text) as UTF-16 little-endian with a BOM
//   make_sample base64 IN OUT    IN as Base64 text in lines of 76 characters
//   make_sample padded IN OUT    IN in pieces of 256..4096 bytes, each padded
//                                with zero bytes to the next 4 KiB boundary
//   make_sample bitmap OUT       the pixels (24-bit, no header) of a painted
//                                1024 x 768 landscape with sensor noise
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <random>

namespace {

bool Read(const char* path, QByteArray& bytes) {
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  bytes = file.readAll();
  return file.error() == QFileDevice::NoError;
}

bool Write(const char* path, const QByteArray& bytes) {
  QFile file(QString::fromLocal8Bit(path));
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray Utf16(const QByteArray& utf8) {
  const QString text = QString::fromUtf8(utf8);
  QByteArray out("\xFF\xFE", 2);
  for (const QChar c : text) {
    out.append(static_cast<char>(c.unicode() & 0xFF));
    out.append(static_cast<char>(c.unicode() >> 8));
  }
  return out;
}

QByteArray Base64Lines(const QByteArray& data) {
  const QByteArray encoded = data.toBase64();
  QByteArray out;
  for (qsizetype i = 0; i < encoded.size(); i += 76) out += encoded.mid(i, 76) + '\n';
  return out;
}

QByteArray Padded(const QByteArray& data) {
  std::mt19937 pieces(4096);
  QByteArray out;
  for (qsizetype i = 0; i < data.size();) {
    const qsizetype n = std::min<qsizetype>(std::uniform_int_distribution<int>(256, 4096)(pieces), data.size() - i);
    out += data.mid(i, n);
    out.append((4096 - out.size() % 4096) % 4096, '\0');
    i += n;
  }
  return out;
}

QByteArray Bitmap() {
  QImage image(1024, 768, QImage::Format_RGB888);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 460);
  sky.setColorAt(0, QColor(40, 90, 170));
  sky.setColorAt(1, QColor(200, 220, 240));
  painter.fillRect(0, 0, 1024, 460, sky);
  QRadialGradient sun(760, 150, 90);
  sun.setColorAt(0, QColor(255, 250, 220));
  sun.setColorAt(1, QColor(255, 250, 220, 0));
  painter.fillRect(image.rect(), sun);
  QLinearGradient ground(0, 440, 0, 768);
  ground.setColorAt(0, QColor(90, 130, 60));
  ground.setColorAt(1, QColor(40, 60, 25));
  painter.setPen(Qt::NoPen);
  painter.setBrush(ground);
  painter.drawEllipse(QPointF(300, 1100), 900, 660);
  painter.drawEllipse(QPointF(900, 1150), 700, 690);
  std::mt19937 placement(1968);
  for (int i = 0; i < 60; ++i) {
    const double x = std::uniform_real_distribution<double>(0, 1024)(placement);
    const double y = std::uniform_real_distribution<double>(480, 768)(placement);
    const double r = std::uniform_real_distribution<double>(8, 40)(placement);
    QRadialGradient tree(x - r / 3, y - r / 3, r);
    tree.setColorAt(0, QColor(70, 120, 50));
    tree.setColorAt(1, QColor(20, 45, 20));
    painter.setBrush(tree);
    painter.drawEllipse(QPointF(x, y), r, r * 1.3);
  }
  painter.end();
  // Sensor noise, so that neighbouring pixels differ as in a photograph.
  std::mt19937 noise(2012);
  std::normal_distribution<double> grain(0, 3);
  QByteArray out;
  out.reserve(1024 * 768 * 3);
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    for (int x = 0; x < image.width() * 3; ++x) {
      out.append(static_cast<char>(std::clamp(static_cast<int>(line[x] + grain(noise)), 0, 255)));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
  QByteArray input, output;
  if (mode == "bitmap" && argc == 3) {
    output = Bitmap();
  } else if ((mode == "utf16" || mode == "base64" || mode == "padded") && argc == 4) {
    if (!Read(argv[2], input)) {
      std::fprintf(stderr, "make_sample: cannot read %s\n", argv[2]);
      return 1;
    }
    output = mode == "utf16" ? Utf16(input) : mode == "base64" ? Base64Lines(input) : Padded(input);
  } else {
    std::fprintf(stderr, "Usage: make_sample utf16|base64|padded IN OUT\n       make_sample bitmap OUT\n");
    return 2;
  }
  if (!Write(argv[argc - 1], output)) {
    std::fprintf(stderr, "make_sample: cannot write %s\n", argv[argc - 1]);
    return 1;
  }
  return 0;
}
