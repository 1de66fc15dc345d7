# Runs DMOJ's own test suite runner (dmoj.testsuite) over problems whose
# checker is tamor-judge, and prints what DMOJ reported for every case.
#
# Usage: python3 dmoj_driver.py [--prebuilt BINARY] DMOJ-TESTSUITE-ARGUMENTS...
#
# Everything after the options goes to dmoj.testsuite (--config, -e, the
# problems folder), which grades each submission with DMOJ's judge: the
# submission compiled and run in DMOJ's ptrace sandbox, its output handed to
# the problem's bridged checker, the checker's exit status read by the
# testlib contrib module, the points and feedback checked against test.yml.
#
# DMOJ takes a checker as source only. With --prebuilt the one step of DMOJ
# replaced is the compilation of the checker: the bridged checker is handed a
# g++ executor whose compiled file is BINARY instead, and runs it as it runs
# any compiled checker (same sandbox, same limits, same arguments).
import os
import shutil
import sys


def use_prebuilt_checker(binary):
    import dmoj.checkers.bridged as bridged
    import dmoj.executors as executors
    import tempfile
    from dmoj.cptbox.filesystem_policies import RecursiveDir

    def get_executor(problem_id, files, flags, lang, compiler_time_limit):
        # The executor DMOJ's compile_with_auxiliary_files would pick for a
        # .cpp checker, with the same file system rules.
        for name in ('CPP20', 'CPP17', 'CPP14', 'CPP11', 'CPP03'):
            if name in executors.executors:
                base = executors.executors[name].Executor
                break
        else:
            raise RuntimeError('no C++ executor loaded')

        class Prebuilt(base):
            def create_files(self, *args, **kwargs):
                pass

            def compile(self):
                self._executable = self.get_compiled_file()
                shutil.copy(binary, self._executable)
                return self._executable

        return Prebuilt('_aux_file', None, aux_sources={}, fs=base.fs + [RecursiveDir(tempfile.gettempdir())])

    bridged.get_executor = get_executor


def report_every_case():
    # What DMOJ's judge sends to its site for each case, printed as it comes.
    from dmoj.testsuite import TestManager

    status = TestManager.test_case_status_packet
    internal_error = TestManager.internal_error_packet

    def test_case_status_packet(self, position, result):
        print('DMOJ case %d: %s, %s points, feedback %r' % (position, result.readable_codes()[0], result.points,
                                                            result.feedback), flush=True)
        status(self, position, result)

    def internal_error_packet(self, message):
        # The traceback's last entry: the error DMOJ raised, with its reason.
        start = message.find('InternalError: ')
        print('DMOJ internal error: %r' % message[start if start >= 0 else 0:].rstrip('\n'), flush=True)
        internal_error(self, message)

    TestManager.test_case_status_packet = test_case_status_packet
    TestManager.internal_error_packet = internal_error_packet


def main():
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == '--prebuilt':
        use_prebuilt_checker(os.path.abspath(args[1]))
        args = args[2:]
    report_every_case()
    sys.argv = ['dmoj-testsuite'] + args
    from dmoj.testsuite import main as testsuite_main
    testsuite_main()


if __name__ == '__main__':
    main()
