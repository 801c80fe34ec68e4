/*
 * Checks the fields in order and words the message for the first one refused; each text pointer is
 * dereferenced, so none may be null.
 */
#include "pages/common/field_check.h"

#include "engine/refused_text.h"
#include "protocol/messages.h"

QString refusedField(const std::vector<TextField>& fields) {
    for (const TextField& field : fields) {
        switch (refusalOf(*field.text, field.commaRefused)) {
        case TextRefusal::ControlCharacter:
            return QString::fromLatin1(msg::kControlRefused).arg(field.label);
        case TextRefusal::Comma: return QString::fromLatin1(msg::kCommaRefused).arg(field.label);
        case TextRefusal::None: break;
        }
    }
    return {};
}
