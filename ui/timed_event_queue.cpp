/*
 * Gives the type its factory and two handlers: Visible goes to the shared ignoring handler, and
 * Engine reports success for whatever value arrives, without touching the control.
 */
#include "ui/timed_event_queue.h"

namespace ui {

TimedEventQueue::TimedEventQueue() {
  attributeHandlers["Visible"] = &engine::IgnoreAttribute;
  attributeHandlers["Engine"] = &TimedEventQueue::OnEngine;
}

std::unique_ptr<engine::Control> TimedEventQueue::Create() {
  return std::make_unique<TimedEventQueue>();
}

void TimedEventQueue::Register(engine::ClassRegistry& registry) {
  registry.Register("TimedEventQueue", &Create);
}

bool TimedEventQueue::OnEngine(engine::Control&, const std::string&, const std::string&) {
  return true;
}

}  // namespace ui
