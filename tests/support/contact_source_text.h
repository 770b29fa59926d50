// What a read vCard file gave, as text: two readings compare equal exactly
// when this text does, and a difference shows where it is.
#pragma once

#include <string>

#include "contacts/contact_import.h"

namespace tagesblick::testing {

std::string ContactSourceText(const ContactSource& source);

}  // namespace tagesblick::testing
