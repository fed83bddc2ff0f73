#include "app/main.h"
#include "platform/console.h"

int main() {
    console_start();
    billing_program();
}
