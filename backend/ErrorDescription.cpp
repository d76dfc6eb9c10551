/*
 * Finds a code's text by scanning the pairs in order.
 */
#include "ErrorDescription.h"

std::string_view ErrorDescription::ReturnErrorDescription(std::string_view code) {
    for (const auto& [known, text] : pairs)
        if (known == code) return text;
    return code;
}
