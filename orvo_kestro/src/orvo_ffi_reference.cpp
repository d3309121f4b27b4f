#include "orvo_ffi_reference.hpp"

// OrvoFFIReference is header-only; this unit keeps the one-pair-per-concept layout.
