/*
 * Sets one state machine input, skipping machines that lack it.
 */
#include "beggining.hpp"

namespace wendo {

void Beggining::start() {
    if (auto door = stateMachine().number("numdoor")) {
        door->setValue(1.0);
    }
}

} // namespace wendo
