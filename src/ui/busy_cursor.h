#pragma once

namespace mosvik {

// Shows the hourglass cursor for the lifetime of the object, also when an exception leaves the scope.
// Nested objects stack; the normal cursor returns with the outermost.
class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace mosvik
