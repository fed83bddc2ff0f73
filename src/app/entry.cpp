#include "app/main.h"
#include "platform/console_start.h"

int main() {
    console_start();
    billing_program();
}
