// Compiled with this folder alone on the include path: the build stops here when a header of the
// plug-in interfaces reaches for a header of the program.
#include "plugin_api/tk_object_model.h"
#include "plugin_api/tk_plugin.h"
