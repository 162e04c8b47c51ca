#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace mosvik::test {

// Creates the program's application object once per test process (GUI tests run offscreen).
void EnsureApplication();

// Calls answer with the next modal window that opens, once, from the event loop that runs it.
// Returns a flag that turns true once answer has run.
std::shared_ptr<bool> WhenModal(std::function<void(QWidget*)> answer);

// Runs the event loop until condition holds or a generous limit passes; returns the condition.
bool WaitFor(const std::function<bool()>& condition);

} // namespace mosvik::test
