// One vCard 3.0 card as an exporter writes it, for tests that build their
// input cards line by line.
#pragma once

#include <string>

namespace tagesblick::testing {

// The card with the lines `body` (CR LF ends) between BEGIN and END.
std::string Card(const std::string& body);

}  // namespace tagesblick::testing
