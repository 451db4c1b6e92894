// Handing event records to a framework window. The window type provides
//   bool eventsEnabled;
//   std::map<base::EventClass, bool (*)(Window&, base::event&)> handlers;
// and its dispatch handler routes records to the subscribed controls.
#pragma once

#include <functional>

#include "engine/events.h"

namespace engine {

// Runs one delivery; an exception that escapes it prints "event crashed" and drops the record.
// A requested end of the program passes through.
void DeliverGuarded(const std::function<void()>& delivery);

// Delivers record to window through the handler of the instance's class (Instance::kClass), else
// the window's dispatch handler; nothing when the window's events are disabled. Mouse-down
// records are sent through the mouse-up instance: SendEvent<base::mouseupevent>(press, w).
template <class Instance, class Window>
void SendEvent(base::event& record, Window& window) {
  if (!window.eventsEnabled) return;
  auto handler = window.handlers.find(Instance::kClass);
  if (handler == window.handlers.end()) handler = window.handlers.find(base::EventClass::Dispatch);
  if (handler == window.handlers.end()) return;
  auto function = handler->second;
  DeliverGuarded([&] { function(window, record); });
}

}  // namespace engine
