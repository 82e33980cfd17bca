#include "platform/message_crypto.h"

namespace platform {

// The Windows build has no implementation yet: it would sit over the system's
// own cryptographic message calls, and nothing in that build calls these.
MessageCrypto* SystemMessageCrypto() { return nullptr; }

}  // namespace platform
