// A game controller the kernel itself makes (uinput), for the Game Mode pad
// round on a machine that has /dev/uinput: a device with an Xbox 360 pad's
// buttons and axes (the ones and the order Linux's xpad driver gives, which
// SDL maps by itself), as Steam Input's own virtual pad is one. Run as root
// on the host, before PCSX2 starts:
//   uinput_pad COMMANDS SEEN
// makes the pad, lets the player read its event node (there is no udev here
// to do it, nor, in a container, always a node: then it is made from sysfs),
// prints "ready /dev/input/eventN", then follows COMMANDS as the preloaded
// pad of the rounds does: lines "down N" / "up N", N an SDL_GamepadButton,
// each written to SEEN once the kernel has the event. It ends when COMMANDS
// holds "quit", or when it is killed; the device goes with it.
// Built against the host's kernel headers (linux/uinput.h).

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/uinput.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

// SDL_GamepadButton's order (SOUTH, EAST, WEST, NORTH, BACK, GUIDE, START,
// the sticks, the shoulders), then the D-pad, which is a hat here as on xpad.
static const int kButtonCodes[] = {BTN_A,      BTN_B,      BTN_X,      BTN_Y,     BTN_SELECT,
                                   BTN_MODE,   BTN_START,  BTN_THUMBL, BTN_THUMBR, BTN_TL,
                                   BTN_TR};
enum { kButtons = sizeof kButtonCodes / sizeof kButtonCodes[0], kDpadUp = 11, kDpadRight = 14 };
// Key codes in xpad's order, which is also SDL's button order on Linux.
static const int kKeys[] = {BTN_A, BTN_B, BTN_X, BTN_Y, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE, BTN_THUMBL,
                            BTN_THUMBR};
static const int kSticks[] = {ABS_X, ABS_Y, ABS_RX, ABS_RY};
static const int kTriggers[] = {ABS_Z, ABS_RZ};
static const int kHats[] = {ABS_HAT0X, ABS_HAT0Y};

static int emit(int fd, int type, int code, int value) {
    struct input_event e;
    memset(&e, 0, sizeof e);
    e.type = (unsigned short)type;
    e.code = (unsigned short)code;
    e.value = value;
    return write(fd, &e, sizeof e) == (ssize_t)sizeof e;
}

static int axis(int fd, int code, int min, int max) {
    struct uinput_abs_setup a;
    memset(&a, 0, sizeof a);
    a.code = (unsigned short)code;
    a.absinfo.minimum = min;
    a.absinfo.maximum = max;
    return ioctl(fd, UI_SET_ABSBIT, code) == 0 && ioctl(fd, UI_ABS_SETUP, &a) == 0;
}

static int make_pad(void) {
    int fd = open("/dev/uinput", O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
        fprintf(stderr, "/dev/uinput: %s\n", strerror(errno));
        return -1;
    }
    int ok = ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0 && ioctl(fd, UI_SET_EVBIT, EV_ABS) == 0 &&
             ioctl(fd, UI_SET_EVBIT, EV_SYN) == 0;
    for (unsigned i = 0; ok && i < sizeof kKeys / sizeof kKeys[0]; ++i) ok = ioctl(fd, UI_SET_KEYBIT, kKeys[i]) == 0;
    for (unsigned i = 0; ok && i < 4; ++i) ok = axis(fd, kSticks[i], -32768, 32767);
    for (unsigned i = 0; ok && i < 2; ++i) ok = axis(fd, kTriggers[i], 0, 255);
    for (unsigned i = 0; ok && i < 2; ++i) ok = axis(fd, kHats[i], -1, 1);
    struct uinput_setup setup;
    memset(&setup, 0, sizeof setup);
    setup.id.bustype = BUS_USB;
    setup.id.vendor = 0x045e;  // an Xbox 360 pad's ids, as Steam Input's virtual pad has
    setup.id.product = 0x028e;
    setup.id.version = 0x0110;
    snprintf(setup.name, sizeof setup.name, "Zeltor test pad (uinput)");
    ok = ok && ioctl(fd, UI_DEV_SETUP, &setup) == 0 && ioctl(fd, UI_DEV_CREATE) == 0;
    if (!ok) {
        fprintf(stderr, "uinput set-up: %s\n", strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

// The pad's event node, readable by everyone; made from sysfs's numbers when
// nothing made it. The kernel names the device's folder at once; its event
// device may take a moment, so it is looked for until a generous deadline.
static int event_node(int fd, char* node, size_t cap) {
    char name[64], folder[160], path[480], numbers[32];
    if (ioctl(fd, UI_GET_SYSNAME(sizeof name), name) < 0) return 0;
    snprintf(folder, sizeof folder, "/sys/devices/virtual/input/%s", name);
    for (time_t end = time(NULL) + 20; time(NULL) < end;) {
        DIR* dir = opendir(folder);
        struct dirent* entry;
        while (dir && (entry = readdir(dir)))
            if (strncmp(entry->d_name, "event", 5) == 0) {
                snprintf(node, cap, "/dev/input/%s", entry->d_name);
                snprintf(path, sizeof path, "%s/%s/dev", folder, entry->d_name);
                FILE* f = fopen(path, "r");
                unsigned major_n = 0, minor_n = 0;
                int read = f && fgets(numbers, sizeof numbers, f) && sscanf(numbers, "%u:%u", &major_n, &minor_n) == 2;
                if (f) fclose(f);
                closedir(dir);
                if (!read) return 0;
                mkdir("/dev/input", 0755);
                if (access(node, F_OK) != 0 && mknod(node, S_IFCHR | 0666, makedev(major_n, minor_n)) != 0) return 0;
                return chmod(node, 0666) == 0;
            }
        if (dir) closedir(dir);
        struct timespec pause = {0, 20000000};
        nanosleep(&pause, NULL);
    }
    return 0;
}

static int apply(int fd, int button, int down) {
    int ok;
    if (button >= kDpadUp && button <= kDpadRight) {
        // Up, down, left, right: the hat's Y then X.
        static const int code[] = {ABS_HAT0Y, ABS_HAT0Y, ABS_HAT0X, ABS_HAT0X}, value[] = {-1, 1, -1, 1};
        ok = emit(fd, EV_ABS, code[button - kDpadUp], down ? value[button - kDpadUp] : 0);
    } else if (button >= 0 && button < kButtons) {
        ok = emit(fd, EV_KEY, kButtonCodes[button], down);
    } else {
        return 0;
    }
    return ok && emit(fd, EV_SYN, SYN_REPORT, 0);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: uinput_pad COMMANDS SEEN\n");
        return 2;
    }
    setvbuf(stdout, NULL, _IOLBF, 0);
    int fd = make_pad();
    char node[300];
    if (fd < 0) return 1;
    if (!event_node(fd, node, sizeof node)) {
        fprintf(stderr, "the pad's event node could not be made readable\n");
        return 1;
    }
    printf("ready %s\n", node);
    // A follower of the commands file, not a wait for anything: its pause
    // between two looks bounds nothing.
    long offset = 0;
    char line[64];
    for (;;) {
        FILE* file = fopen(argv[1], "r");
        if (file) {
            fseek(file, offset, SEEK_SET);
            while (fgets(line, sizeof line, file) && strchr(line, '\n')) {
                offset = ftell(file);
                int button = -1;
                if (strcmp(line, "quit\n") == 0) {
                    fclose(file);
                    ioctl(fd, UI_DEV_DESTROY);
                    close(fd);
                    return 0;
                }
                int down = sscanf(line, "down %d", &button) == 1;
                if ((down || sscanf(line, "up %d", &button) == 1) && apply(fd, button, down)) {
                    FILE* seen = fopen(argv[2], "a");
                    if (seen) {
                        fputs(line, seen);
                        fclose(seen);
                    }
                }
            }
            fclose(file);
        }
        struct timespec pause = {0, 20000000};
        nanosleep(&pause, NULL);
    }
}
