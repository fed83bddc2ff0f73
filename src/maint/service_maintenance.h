// The service screen: adds, changes and deletes the services of the catalogue.
#pragma once

// The maintenance menu's action.
void service_maintenance();
