#include "ending.hpp"
