#pragma once
// Registers, once, what assistive technology sees of a hyperlink label: a link, named by
// its caption, whose press action opens it as a click does.

void InstallOxURLLabelAccessibility();
