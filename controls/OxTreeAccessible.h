#pragma once

#include <functional>

class QAccessibleEvent;
// Registers, once, what assistive technology sees of a tree view: a tree of the visible
// rows (OxTreeAccessible.cpp).

void InstallOxTreeAccessibility();

// Changes are told only while assistive technology listens through the platform's bridge,
// and to the hook while one is set, also where the platform has no bridge (tests on the
// offscreen platform). Returns the hook it replaces.
using TOxTreeAccessibleEventHook = std::function<void(QAccessibleEvent* Event)>;
TOxTreeAccessibleEventHook SetOxTreeAccessibleEventHook(TOxTreeAccessibleEventHook Hook);
