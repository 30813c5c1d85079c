/*
 * Counts into a local result and copies its histogram out only on Done, so failure leaves the
 * caller's histogram untouched.
 */
#include "CountFileBytes.h"

#include "CountFile.h"

bool CountFileBytes(const std::string& path, ByteHistogram& histogram, std::string* error,
                    const std::atomic<bool>* stop) {
  CountRequest request;
  request.Path = path;
  request.Stop = stop;
  CountResult result;
  if (CountFile(request, result, error) != CountStatus::Done) return false;
  histogram = result.Histogram;
  return true;
}
