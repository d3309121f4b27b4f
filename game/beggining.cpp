#include "beggining.hpp"
