/* A QEMU TCG plugin that counts the guest instructions of a PC between
 * markers, for the DOS benchmark.
 *
 * A marker is a tiny program whose first instructions are MOV AL,4Dh and
 * OUT 0E5h,AL (a port that nothing on QEMU's PC answers). Each time a marker
 * executes its OUT, the plugin appends one line of running totals to the
 * file that its argument out=FILE names:
 *
 *   BIOS DOS PROGRAM DOS_CALLS PROGRAM_CALLS
 *
 * BIOS counts the instructions executed in the ROM area (A0000h to FFFFFh:
 * the system BIOS, the video BIOS and option ROMs), DOS those executed
 * elsewhere in RAM below the program area (kernel, shell, drivers), PROGRAM
 * those in the 64 KiB segment where the first marker was loaded, where the
 * shell also loads the .COM programs that follow it; a little more is
 * counted there, since a program whose path is longer than the marker's
 * gets a bigger environment and is loaded a few paragraphs higher.
 * DOS_CALLS and PROGRAM_CALLS count the INT 21h instructions (CD 21)
 * executed in those two areas.
 *
 * The instructions of a TCG translation block are classed when it is
 * translated. QEMU drops a block when its code is written to, so a program
 * that DOS loads where another ran is translated, and classed, afresh.
 *
 * Debian's QEMU loads plugins but ships no plugin header: the few functions
 * of the plugin interface (API level 1) that this file uses are declared
 * here as QEMU defines them.
 */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;

typedef struct {
    const char *target_name;
    struct {
        int min;
        int cur;
    } version;
    bool system_emulation;
    union {
        struct {
            int smp_vcpus;
            int max_vcpus;
        } system;
    };
} qemu_info_t;

enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS };
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };

typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t index);
const void *qemu_plugin_insn_data(const struct qemu_plugin_insn *insn);
size_t qemu_plugin_insn_size(const struct qemu_plugin_insn *insn);
uint64_t qemu_plugin_insn_vaddr(const struct qemu_plugin_insn *insn);
void qemu_plugin_register_vcpu_insn_exec_inline(struct qemu_plugin_insn *insn, enum qemu_plugin_op op, void *pointer,
                                                uint64_t immediate);
void qemu_plugin_register_vcpu_insn_exec_cb(struct qemu_plugin_insn *insn, qemu_plugin_vcpu_udata_cb_t cb,
                                            enum qemu_plugin_cb_flags flags, void *userdata);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

enum area { AreaBios, AreaDos, AreaProgram, AreaCount };

static const uint8_t MarkerLoad[] = { 0xB0, 0x4D }; /* MOV AL,4Dh */
static const uint8_t MarkerOut[] = { 0xE6, 0xE5 }; /* OUT 0E5h,AL */
static const uint8_t DosCall[] = { 0xCD, 0x21 }; /* INT 21h */

/* A .COM starts at offset 100h of its segment, after the program segment
 * prefix. */
enum { ProgramStart = 0x100, ProgramSegmentBytes = 0x10000, LoadSlack = 0x1000 };

static uint64_t instructions[AreaCount];
static uint64_t dosCalls[AreaCount];
static uint64_t programAreaStart;
static uint64_t programAreaEnd;
static FILE *totals;

static enum area AreaOf(uint64_t address)
{
    if (address >= 0xA0000 && address < 0x100000)
        return AreaBios;
    if (address >= programAreaStart && address < programAreaEnd)
        return AreaProgram;
    return AreaDos;
}

static bool Is(const struct qemu_plugin_insn *insn, const uint8_t *bytes, size_t count)
{
    return qemu_plugin_insn_size(insn) == count && memcmp(qemu_plugin_insn_data(insn), bytes, count) == 0;
}

static void AtMarker(unsigned int vcpu_index, void *userdata)
{
    (void)vcpu_index;
    (void)userdata;
    fprintf(totals, "%llu %llu %llu %llu %llu\n", (unsigned long long)instructions[AreaBios],
            (unsigned long long)instructions[AreaDos], (unsigned long long)instructions[AreaProgram],
            (unsigned long long)dosCalls[AreaDos], (unsigned long long)dosCalls[AreaProgram]);
    fflush(totals);
}

static void Translated(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    (void)id;
    size_t count = qemu_plugin_tb_n_insns(tb);
    /* The first marker to be translated fixes the program area, before any
     * of its instructions are classed. */
    for (size_t index = 0; index + 1 < count && programAreaEnd == 0; ++index) {
        struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, index);
        if (Is(insn, MarkerLoad, sizeof MarkerLoad)
            && Is(qemu_plugin_tb_get_insn(tb, index + 1), MarkerOut, sizeof MarkerOut)) {
            programAreaStart = qemu_plugin_insn_vaddr(insn) - ProgramStart;
            programAreaEnd = programAreaStart + ProgramSegmentBytes + LoadSlack;
        }
    }
    for (size_t index = 0; index < count; ++index) {
        struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, index);
        enum area area = AreaOf(qemu_plugin_insn_vaddr(insn));
        qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64, &instructions[area], 1);
        if (Is(insn, DosCall, sizeof DosCall))
            qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64, &dosCalls[area], 1);
        if (index > 0 && Is(insn, MarkerOut, sizeof MarkerOut)
            && Is(qemu_plugin_tb_get_insn(tb, index - 1), MarkerLoad, sizeof MarkerLoad))
            qemu_plugin_register_vcpu_insn_exec_cb(insn, AtMarker, QEMU_PLUGIN_CB_NO_REGS, NULL);
    }
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                                               char **argv)
{
    if (!info->system_emulation)
        return 1;
    for (int index = 0; index < argc; ++index)
        if (strncmp(argv[index], "out=", 4) == 0)
            totals = fopen(argv[index] + 4, "w");
    if (totals == NULL) {
        fprintf(stderr, "markers: give out=FILE, a file that can be written\n");
        return 1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, Translated);
    return 0;
}
