/*
 * Runs the delivery, rethrows ProgramEndRequested and turns any other exception into a line on
 * standard output.
 */
#include "engine/event_delivery.h"

#include <iostream>

#include "engine/fatal_exit.h"

namespace engine {

void DeliverGuarded(const std::function<void()>& delivery) {
  try {
    delivery();
  } catch (const ProgramEndRequested&) {
    throw;
  } catch (...) {
    std::cout << "event crashed" << std::endl;
  }
}

}  // namespace engine
