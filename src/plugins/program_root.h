#pragma once
// The program's one root object, which module sites hand to plug-ins and the desktop bus serves to
// other processes. It lives for the whole run once the program has set it.
#include "plugin_api/tk_object_model.h"

// Null until the program has set it up.
ITKRoot* ProgramRoot();
// root is not held: the program keeps it until the end of the run.
void SetProgramRoot(ITKRoot* root);
