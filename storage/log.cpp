#include "storage/log.h"

Q_LOGGING_CATEGORY(lcStorage, "quillmoor.storage")
