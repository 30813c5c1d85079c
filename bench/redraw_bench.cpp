// Redrawing the graph: one full repaint of the graph control in a 1600x1000
// window (offscreen), at bar widths 64 and 1, against the way the graph was
// once drawn: every bar into a bitmap 256 bar widths wide, then the visible
// part copied, and with a reference outline over the bars. After the runs it
// prints each redraw as a share of a 60 Hz frame, the bitmap way's time as a
// multiple of the direct one and the outline's cost as a multiple of the
// bars alone.
//
//   QT_QPA_PLATFORM=offscreen redraw_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <string>

#include "GraphPainter.h"
#include "GraphView.h"
#include "RunTimes.h"

namespace {

constexpr QSize kWindow(1600, 1000);
constexpr double kFrameSeconds = 1.0 / 60;

GraphPicture RaggedPicture(int barWidth) {
  GraphPicture picture;
  for (int v = 0; v < 256; ++v) {
    picture.Histogram.Counts[v] = static_cast<std::uint64_t>(1000 + (v * 7919) % 5000);
    picture.Histogram.Total += static_cast<std::int64_t>(picture.Histogram.Counts[v]);
  }
  picture.BarWidth = barWidth;
  return picture;
}

void Redraw(benchmark::State& state) {
  GraphView view;
  view.resize(kWindow);
  view.show();
  view.SetPicture(RaggedPicture(static_cast<int>(state.range(0))));
  QApplication::processEvents();
  for (auto _ : state) view.viewport()->repaint();
}

// The same bars compared with a reference that differs from them at every
// value, so the outline steps at every bar.
void RedrawCompared(benchmark::State& state) {
  GraphPicture picture = RaggedPicture(static_cast<int>(state.range(0)));
  for (int v = 0; v < 256; ++v) {
    picture.Reference.Counts[v] = static_cast<std::uint64_t>(500 + (v * 104729) % 6000);
    picture.Reference.Total += static_cast<std::int64_t>(picture.Reference.Counts[v]);
  }
  GraphView view;
  view.resize(kWindow);
  view.show();
  view.SetPicture(picture);
  QApplication::processEvents();
  for (auto _ : state) view.viewport()->repaint();
}

void WholeBitmap(benchmark::State& state) {
  const GraphPicture picture = RaggedPicture(static_cast<int>(state.range(0)));
  QImage shown(kWindow, QImage::Format_RGB32);
  for (auto _ : state) {
    QImage bitmap(GraphWidth(picture), kWindow.height(), QImage::Format_RGB32);
    {
      QPainter painter(&bitmap);
      PaintGraph(painter, picture, bitmap.height(), bitmap.rect());
    }
    QPainter painter(&shown);
    painter.drawImage(QPoint(0, 0), bitmap, QRect(QPoint(0, 0), kWindow));
    benchmark::DoNotOptimize(shown.constBits());
  }
}

class RatioReporter : public RunTimesReporter {
 public:
  void PrintRatios() const {
    std::printf("\n%-26s %10s %12s\n", "redraw", "ms", "of a frame");
    for (const auto& [name, seconds] : MeanRealTimes()) {
      std::printf("%-26s %10.3f %11.1f%%\n", name.c_str(), seconds * 1e3, seconds / kFrameSeconds * 100);
    }
    const double direct = Mean("Redraw/64"), bitmap = Mean("WholeBitmap/64");
    if (direct > 0 && bitmap > 0) std::printf("bitmap/direct at width 64: %.1f\n", bitmap / direct);
    const double narrow = Mean("Redraw/1");
    if (direct > 0 && narrow > 0) std::printf("width 64/width 1: %.2f\n", direct / narrow);
    for (const char* width : {"64", "1"}) {
      const double plain = Mean(std::string("Redraw/") + width), compared = Mean(std::string("RedrawCompared/") + width);
      if (plain > 0 && compared > 0) std::printf("with reference/without at width %s: %.2f\n", width, compared / plain);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::RegisterBenchmark("Redraw", Redraw)->Arg(64)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("RedrawCompared", RedrawCompared)->Arg(64)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("WholeBitmap", WholeBitmap)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
