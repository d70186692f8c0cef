/* Starts a program on the current X display and reports how long it took to
 * put its first pixels on screen and how much memory it needed.
 *
 * usage: firstframe PROGRAM [ARGUMENT...]
 * Prints "<milliseconds> <peak resident KiB>" on standard output: the time
 * from just before the program is started to the first damage (drawing) on
 * a top-level window it created, and the program's peak resident set after
 * it has been asked to close that window and has ended. Exits 1 when the
 * program draws nothing within 30 seconds or fails.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

/* Windows that vanish or cannot be watched (input-only ones) are no error here. */
static int IgnoreErrors(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "firstframe: no X display\n");
        return 2;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        fprintf(stderr, "firstframe: the X server has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = Now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }

    Window drawn = 0;
    double firstFrame = 0;
    while (!drawn) {
        if (!XPending(display)) {
            struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
            if (poll(&fd, 1, 30000) <= 0 || Now() - start > 30000)
                break;
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
            XFlush(display);
        } else if (event.type == damageEvent + XDamageNotify) {
            firstFrame = Now() - start;
            drawn = ((XDamageNotifyEvent*)&event)->drawable;
        }
    }

    int status = 0;
    struct rusage usage;
    if (drawn) {
        /* Close it as a window manager would, so that the program ends normally. */
        XEvent close;
        memset(&close, 0, sizeof close);
        close.xclient.type = ClientMessage;
        close.xclient.window = drawn;
        close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, drawn, False, NoEventMask, &close);
        XFlush(display);
    } else {
        kill(child, SIGTERM);
    }
    wait4(child, &status, 0, &usage);
    XCloseDisplay(display);
    if (!drawn || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "firstframe: %s %s\n", argv[1], drawn ? "did not end cleanly" : "drew nothing");
        return 1;
    }
    printf("%.1f %ld\n", firstFrame, usage.ru_maxrss);
    return 0;
}
