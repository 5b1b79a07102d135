/*
 * Supplies one shared shell, made on first use, with default answers.
 */
#include "mainwnd/shell_services.h"

ShellServices& NoShell()
{
    static ShellServices quiet;
    return quiet;
}
