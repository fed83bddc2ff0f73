// The company screen: the one company record, made when missing, reloaded on leaving.
#pragma once

// The maintenance menu's action.
void company_maintenance();
