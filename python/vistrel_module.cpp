// The Python module vistrel: counts files with the same functions as
// vistrel-stat and hands the counts to NumPy, the figures and regions as
// dicts, and the JSON records as vistrel-stat --format json writes them.
//
// Counting, typing and splitting run without the GIL, so that threads of the
// caller (a Dask worker's, say) count files side by side. Ctrl+C still
// stops a long count: the count's progress calls take the GIL back now and
// then to let Python look at its signals.
#include <dlfcn.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "BuildStamp.h"
#include "ByteFigures.h"
#include "CountFile.h"
#include "FileType.h"
#include "RecordFormat.h"
#include "ReferenceTables.h"
#include "InputKind.h"
#include "Regions.h"
#include "ZvFile.h"

namespace py = pybind11;

namespace {

using Counts = py::array_t<std::uint64_t, py::array::c_style | py::array::forcecast>;

// A path as its bytes: str through os.fsencode (so a name that is not UTF-8
// comes back as the bytes the system gave), bytes as they are.
std::string PathBytes(const py::object& path) {
  const py::bytes bytes = py::module_::import("os").attr("fsencode")(path);
  return bytes;
}

// Bytes from the system (a path, its reason for a failure) as text, as
// os.fsdecode gives them: a name that is not UTF-8 does not fail.
py::str SystemText(const std::string& bytes) {
  PyObject* text = PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

[[noreturn]] void Raise(PyObject* type, const std::string& format, const std::string& path, const std::string& reason) {
  const py::str message = py::str(format).format(SystemText(path), SystemText(reason));
  PyErr_SetObject(type, message.ptr());
  throw py::error_already_set();
}

[[noreturn]] void RaiseOsError(const std::string& path, const std::string& reason) {
  Raise(PyExc_OSError, "cannot read '{}': {}", path, reason);
}

// The range of a request from Python's integers; a negative one is refused.
CountRequest RangeRequest(const py::object& path, std::int64_t offset, const std::optional<std::int64_t>& length,
                          int jobs) {
  if (offset < 0) throw py::value_error("offset must not be negative");
  if (length && *length < 0) throw py::value_error("length must not be negative");
  if (jobs < 0) throw py::value_error("jobs must not be negative (0 chooses)");
  CountRequest request;
  request.Path = PathBytes(path);
  request.Offset = static_cast<std::uint64_t>(offset);
  if (length) request.Length = static_cast<std::uint64_t>(*length);
  request.Threads = jobs;
  return request;
}

// Runs CountFile without the GIL. Raises OSError when the count fails and
// KeyboardInterrupt (or whatever a signal handler raised) when a signal
// stopped it.
CountResult Count(CountRequest request) {
  std::atomic<bool> stop = false;
  request.Stop = &stop;
  // Python runs signal handlers on its main thread only; a count on any
  // other thread need not stop to take the GIL.
  const py::module_ threading = py::module_::import("threading");
  if (threading.attr("current_thread")().is(threading.attr("main_thread")())) {
    request.Progress = [&stop](std::uint64_t, std::uint64_t) {
      const py::gil_scoped_acquire gil;
      if (PyErr_CheckSignals() != 0) stop = true;
    };
  }
  CountResult result;
  std::string error;
  CountStatus status;
  {
    const py::gil_scoped_release released;
    status = CountFile(request, result, &error);
  }
  if (status == CountStatus::Cancelled) {
    if (PyErr_Occurred() == nullptr) PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw py::error_already_set();
  }
  if (status == CountStatus::Failed) RaiseOsError(request.Path, error);
  return result;
}

Counts CountsArray(const ByteHistogram& histogram) {
  Counts counts(256);
  std::memcpy(counts.mutable_data(), histogram.Counts.data(), sizeof histogram.Counts);
  return counts;
}

py::object OrNone(const std::optional<double>& value) { return value ? py::object(py::float_(*value)) : py::none(); }

// The figures under the names of the JSON record's members.
py::dict FiguresDict(const ByteHistogram& histogram, const std::optional<SerialFigures>& serial) {
  const ByteFigures f = ComputeByteFigures(histogram);
  py::dict figures;
  figures["size"] = f.Size;
  figures["entropy"] = f.Entropy;
  figures["chi_square"] = f.ChiSquare;
  figures["chi_square_p"] = f.ChiSquareP;
  figures["mean"] = f.Mean;
  figures["distinct"] = f.Distinct;
  figures["peak_value"] = f.PeakValue;
  figures["peak_count"] = f.PeakCount;
  figures["printable_share"] = f.PrintableShare;
  figures["zero_share"] = f.ZeroShare;
  if (serial) {
    figures["serial_correlation"] = OrNone(serial->SerialCorrelation);
    figures["monte_carlo_pi"] = OrNone(serial->MonteCarloPi);
  }
  return figures;
}

ByteHistogram HistogramOf(const Counts& counts) {
  if (counts.ndim() != 1 || counts.shape(0) != 256) throw py::value_error("counts must hold 256 numbers");
  ByteHistogram histogram;
  std::memcpy(histogram.Counts.data(), counts.data(), sizeof histogram.Counts);
  std::uint64_t total = 0;
  for (const std::uint64_t c : histogram.Counts) {
    if (__builtin_add_overflow(total, c, &total) || total > std::uint64_t{std::numeric_limits<std::int64_t>::max()}) {
      throw py::value_error("the counts add up to more than 2^63-1 bytes");
    }
  }
  histogram.Total = static_cast<std::int64_t>(total);
  return histogram;
}

py::str LineText(const QByteArray& line) { return py::str(line.constData(), static_cast<std::size_t>(line.size())); }

// The folder this module was loaded from, with a trailing '/'.
std::string ModuleFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || info.dli_fname == nullptr) return "./";
  return std::filesystem::path(info.dli_fname).parent_path().string() + "/";
}

// The shipped tables: "Generated/" beside the module in a build folder, else
// those of the installation the module belongs to, which keeps it in
// lib/python3/dist-packages under the prefix.
std::string DefaultTableFolder() {
  const std::string folder = ModuleFolder();
  const std::string beside = folder + "Generated/";
  if (IsDirectory(beside, true)) return beside;
  return std::filesystem::path(folder + "../../../share/vistrel/Generated/").lexically_normal().string();
}

// The record of one file as vistrel-stat --format json writes it: the counts,
// the figures, ent's serial figures and, unless left out, the type.
QByteArray FileRecord(const std::string& path, const CountResult& counted,
                      const std::optional<std::optional<FileType>>& type) {
  RecordComparison comparison;
  comparison.Serial = counted.Serial;
  comparison.Type = type;
  return JsonRecord(path, counted.Histogram, comparison);
}

// The record vistrel-stat --format json --total writes after the files.
QByteArray TotalRecord(const ByteHistogram& sum) {
  RecordComparison comparison;
  comparison.Kind = RecordKind::Total;
  comparison.Serial = SerialFigures{};          // a sum of files has none: null
  comparison.Type = std::optional<FileType>();  // "type" and "mime" are null
  return JsonRecord("total", sum, comparison);
}

py::tuple CountPy(const py::object& path, std::int64_t offset, std::optional<std::int64_t> length, int jobs) {
  CountRequest request = RangeRequest(path, offset, length, jobs);
  request.Serial = true;
  const CountResult counted = Count(std::move(request));
  return py::make_tuple(CountsArray(counted.Histogram), FiguresDict(counted.Histogram, counted.Serial));
}

py::tuple RecordPy(const py::object& path, std::int64_t offset, std::optional<std::int64_t> length, int jobs,
                   bool withType) {
  CountRequest request = RangeRequest(path, offset, length, jobs);
  request.Serial = true;
  const CountResult counted = Count(request);
  QByteArray line;
  {
    const py::gil_scoped_release released;
    std::optional<std::optional<FileType>> type;
    if (withType) type = SystemMagic().OfRange(request.Path, request.Offset, counted.Length);
    line = FileRecord(request.Path, counted, type);
  }
  return py::make_tuple(CountsArray(counted.Histogram), LineText(line));
}

py::list RegionsPy(const py::object& path, const std::optional<py::object>& tablesFolder) {
  CountRequest request = RangeRequest(path, 0, std::nullopt, 0);
  const std::string folder = tablesFolder ? PathBytes(*tablesFolder) : DefaultTableFolder();
  std::vector<ReferenceTable> tables;
  std::optional<std::uint64_t> size;
  {
    const py::gil_scoped_release released;
    tables = LoadReferenceTables(folder);
    size = InputSize(request.Path);
  }
  if (tablesFolder && tables.empty()) Raise(PyExc_ValueError, "no reference tables in '{}'{}", folder, "");
  if (!size) RaiseOsError(request.Path, "not a file that can be counted");
  request.MapBlocks = MapBlocksFor(*size);
  const CountResult counted = Count(request);
  std::vector<Region> regions;
  {
    const py::gil_scoped_release released;
    regions = FindRegions(request.Path, 0, counted.Blocks, tables);
  }
  py::list list;
  for (const Region& r : regions) {
    py::dict region;
    region["offset"] = r.Offset;
    region["length"] = r.Length;
    region["entropy"] = r.Figures.Entropy;
    region["chi_square"] = r.Figures.ChiSquare;
    region["chi_square_p"] = r.Figures.ChiSquareP;
    region["mean"] = r.Figures.Mean;
    region["kind"] = std::string(RegionKindName(r.Kind));
    if (r.Closest.empty()) {
      region["closest"] = py::none();
    } else {
      py::dict closest;
      closest["name"] = r.Closest;
      closest["divergence"] = r.ClosestDivergence;
      region["closest"] = closest;
    }
    if (r.Kind == RegionKind::Constant) region["fill"] = r.Fill;
    region["confidence"] = r.Confidence;
    region["second"] = std::string(RegionKindName(r.Second));
    region["type"] = r.Type.empty() ? py::object(py::none()) : py::object(py::str(r.Type));
    region["counts"] = CountsArray(r.Histogram);
    list.append(region);
  }
  return list;
}

}  // namespace

PYBIND11_MODULE(vistrel, m) {
  m.doc() = "Byte histograms of files, counted as vistrel-stat counts them.";
  m.attr("__version__") = FormatBuildStamp(BuildStamp, true).toStdString();

  m.def("count", &CountPy, py::arg("path"), py::arg("offset") = 0, py::arg("length") = py::none(),
        py::arg("jobs") = 0,
        R"(count(path, offset=0, length=None, jobs=0) -> (counts, figures)

Counts the bytes of the file at path (str, bytes or os.PathLike), or of
length bytes from offset (to the end without length), on jobs threads (0
chooses). counts is a NumPy array of 256 uint64 counts, figures a dict with
the members of vistrel-stat's JSON record: size, entropy, chi_square,
chi_square_p, mean, distinct, peak_value, peak_count, printable_share,
zero_share, serial_correlation and monte_carlo_pi (None where undefined).
Raises OSError when the file cannot be counted. The GIL is released while
counting.)");

  m.def("regions", &RegionsPy, py::arg("path"), py::arg("tables") = py::none(),
        R"(regions(path, tables=None) -> list of dicts

Splits the file into regions of like content, as vistrel-stat --regions does:
each a dict with offset, length, entropy, chi_square, chi_square_p, mean,
kind, closest ({"name", "divergence"} or None), fill (constant regions only),
confidence (of the kind, 0 to 1), second (the runner-up kind), type (what
libmagic says of a region a known signature starts, else None) and counts
(256 uint64). tables names the folder of reference tables; without
it the tables shipped with the module are used.)");

  m.def("record", &RecordPy, py::arg("path"), py::arg("offset") = 0, py::arg("length") = py::none(),
        py::arg("jobs") = 0, py::arg("type") = true,
        R"(record(path, offset=0, length=None, jobs=0, type=True) -> (counts, line)

Counts the file as count() does and returns the counts with its JSON record,
one line ending in a line feed, exactly as vistrel-stat --format json writes
it; with type=False the record leaves out the file type (libmagic).)");

  m.def(
      "total_record", [](const Counts& counts) { return LineText(TotalRecord(HistogramOf(counts))); },
      py::arg("counts"),
      R"(total_record(counts) -> line

The record vistrel-stat --format json --total writes after the files, for
the summed counts (256 numbers). Raises ValueError when they add up to more
than 2^63-1.)");
}
