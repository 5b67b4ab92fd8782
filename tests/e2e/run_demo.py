#!/usr/bin/env python3
"""Builds and runs the bundled example: copies it into a scratch directory,
runs kmake there with the example's make.ini, then runs what it built."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--example", required=True)
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin)
    work = tempfile.mkdtemp(prefix="kivo-demo-")
    try:
        shutil.copytree(args.example, work, dirs_exist_ok=True)
        env = dict(os.environ)
        env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
        env["KIVOMAKECFG"] = os.path.join(work, "make.ini")
        print(f"In a copy of examples/hello ({work}):")
        print("$ kmake")
        sys.stdout.flush()
        status = subprocess.call([os.path.join(bin_dir, "kmake")], cwd=work, env=env)
        program = os.path.join(work, "hello")
        if status != 0 or not os.path.exists(program):
            print(f"the example was not built (kmake exit status {status})")
            return status or 1
        print("$ ./hello")
        sys.stdout.flush()
        return subprocess.call([program], cwd=work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
