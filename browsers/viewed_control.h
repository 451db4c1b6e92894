// What every browser and playlist control holds besides the control base: the list view that
// shows its rows and its own item model. Also the factory shape these types share.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/control.h"
#include "engine/tree_model.h"

namespace browsers {

class ViewedControl : public engine::Control {
 public:
  // The two parts of the View attribute: the list view that shows the rows.
  std::string viewType;
  std::string viewName;
  // The own model and the view; made and found by Engine = "new", the model released by
  // Engine = "delete".
  std::unique_ptr<engine::TreeModel> model;
  engine::Control* view = nullptr;
};

using AttributeTable = std::map<std::string, engine::AttributeHandler>;
using EventTable = std::map<base::EventClass, engine::EventHandler>;

// A new control of the type with its handler tables filled.
template <class Type>
std::unique_ptr<engine::Control> MakeControl(const AttributeTable& attributes,
                                             const EventTable& events) {
  auto control = std::make_unique<Type>();
  control->attributeHandlers = attributes;
  control->eventHandlers = events;
  return control;
}

}  // namespace browsers
