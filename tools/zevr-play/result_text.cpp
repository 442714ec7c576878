/*
 * Looks a result code up by name, else spells it in hex from the highest digit down, keeping
 * leading zeros.
 */
#include "result_text.h"

namespace zevr::player {

std::string resultText(rma::PN_RESULT code) {
    if (const char* name = rma::resultName(code)) {
        return name;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) {
        text += kDigits[(code >> shift) & 0xFu];
    }
    return text;
}

}  // namespace zevr::player
