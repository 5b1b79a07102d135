#pragma once
// Gives the heap's unused memory back to the system, as a program does after a large piece of work
// when the user asked it to keep its footprint small.
void TrimProcessMemory();
