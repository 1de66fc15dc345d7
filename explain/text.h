// Text helpers shared by the explanations and everything above them.
#pragma once

#include <initializer_list>
#include <string>
#include "textio/text_view.h"

// The parts one after the other, in one string. Messages are built with it
// rather than with chains of +: one call each, where every + would be code
// of its own, and every judge that compiles the adapter pays for that code.
std::string concat(std::initializer_list<TextView> parts);
