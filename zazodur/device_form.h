// Loading a device form: the device object that hosts a CD control is created on first need,
// with two retries, the last after a pause; the encoder form is loaded once.
#pragma once

#include <functional>

#include "platform/process/form_loop.h"

namespace zazodur {

// Calls load up to three times (the third after 100 ms) until it answers true; 1 when it did,
// -1 when every try failed. The components are part of the worker, so nothing is installed.
int LoadDeviceForm(platform::FormLoop& loop, const std::function<bool()>& load);

// Loads the encoder form once: loaded is set before load runs, and a failed load is not tried
// again (the form is then made on its first use).
void LoadEncodeForm(int& loaded, const std::function<void()>& load);

}  // namespace zazodur
