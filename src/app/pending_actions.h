// Menu items whose screens are not built yet: each answers " ** NOT IMPLEMENTED **".
#pragma once

void statements();
void aging_report();
void customer_review();
