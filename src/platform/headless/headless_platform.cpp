#include "platform/headless/headless_platform.h"

#include <utility>

namespace quild::platform {

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options)
    : options_(std::move(options)),
      clock_(options_, log_),
      display_(options_, log_, clock_),
      midi_(options_, log_),
      audio_(options_, log_),
      input_(log_) {
    // The members are built after options_ in declaration order, and logging is switched on only
    // after that, so notes made during construction are dropped.
    log_.enabled = options_.log_calls;
    attach(display_, clock_, {&audio_, &midi_, &input_});
}

}  // namespace quild::platform
