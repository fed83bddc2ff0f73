#include "app/main.h"
#include "platform/broken_pipe.h"
#include "platform/console_start.h"

int main() {
    ignore_broken_pipes();
    console_start();
    billing_program();
}
