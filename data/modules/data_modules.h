#pragma once
// Creation of the three data modules in their fixed order, and their release.

void CreateDataModules();
void FreeDataModules();
