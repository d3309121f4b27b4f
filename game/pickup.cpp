#include "pickup.hpp"
