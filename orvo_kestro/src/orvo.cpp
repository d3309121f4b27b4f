#include "orvo.hpp"

// The handle interfaces are header-only; their one implementation lives in orvo_ffi.
