/*
 * Runs CountFile on a path and keeps only the histogram.
 */
#include "CountFileBytes.h"

#include "CountFile.h"

bool CountFileBytes(const std::string& path, ByteHistogram& histogram, std::string* error) {
  CountRequest request;
  request.Path = path;
  CountResult result;
  if (CountFile(request, result, error) != CountStatus::Done) return false;
  // Any status but Done leaves the caller's histogram untouched.
  histogram = result.Histogram;
  return true;
}
