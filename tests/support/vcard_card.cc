/*
 * Puts the given lines between a fixed head and END:VCARD, unchecked.
 */
#include "support/vcard_card.h"

namespace tagesblick::testing {

std::string Card(const std::string& body) { return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + body + "END:VCARD\r\n"; }

}  // namespace tagesblick::testing
