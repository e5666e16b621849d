#include "bridge/log.h"

Q_LOGGING_CATEGORY(lcChannel, "quillmoor.channel")
Q_LOGGING_CATEGORY(lcStorage, "quillmoor.storage")
