#pragma once
// Registers, once, what assistive technology sees of a column header: a group of column
// headers, one per visible section, named by its caption.

void InstallOxHeaderAccessibility();
