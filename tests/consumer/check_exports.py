#!/usr/bin/env python3
"""What each installed barcd library exports (nm -D --defined-only): names of namespace barcd
only, none of them a private member of a class (found in the installed headers by clang's
syntax tree), no nlohmann and no C symbol but the package's three entry points.
    check_exports.py <prefix> [clang++]"""
import glob, json, os, subprocess, sys

prefix = sys.argv[1]
clang = sys.argv[2] if len(sys.argv) > 2 else 'clang++'
include = os.path.join(prefix, 'include')
headers = sorted(glob.glob(os.path.join(include, 'barcd', '**', '*.h'), recursive=True))
tu = ''.join('#include "%s"\n' % h for h in headers)
flags = subprocess.run(['pkg-config', '--cflags', 'cairo', 'sqlite3'], capture_output=True,
                       text=True).stdout.split()
ast = subprocess.run([clang, '-std=c++20', '-I' + include, '-I' + os.path.join(include, 'barcd')]
                     + flags + ['-fsyntax-only', '-Xclang', '-ast-dump=json', '-x', 'c++', '-'],
                     input=tu, capture_output=True, text=True)
if ast.returncode:
    sys.exit('check_exports: the installed headers do not compile:\n' + ast.stderr[:2000])

private, public = set(), set()

def members(record, scope):
    access = 'private' if record.get('tagUsed') == 'class' else 'public'
    for c in record.get('inner', []) or []:
        kind = c.get('kind')
        if kind == 'AccessSpecDecl':
            access = c.get('access')
        elif kind == 'CXXRecordDecl' and c.get('completeDefinition') and c.get('name'):
            members(c, scope + [c['name']])
        elif kind in ('CXXMethodDecl', 'CXXConstructorDecl', 'CXXDestructorDecl', 'VarDecl') \
                and not c.get('isImplicit') and c.get('name'):
            (private if access == 'private' else public).add('::'.join(scope + [c['name']]))

def walk(node, scope):
    kind = node.get('kind')
    if kind == 'NamespaceDecl':
        scope = scope + [node.get('name', '(anonymous namespace)')]
    elif kind == 'CXXRecordDecl' and node.get('completeDefinition') and node.get('name'):
        if scope[:1] == ['barcd']:
            members(node, scope + [node['name']])
        return
    for c in node.get('inner', []) or []:
        walk(c, scope)

walk(json.loads(ast.stdout), [])
private -= public  # a name with a public overload is not told apart by its name
if not private:
    sys.exit('check_exports: found no private member in the headers; the check sees nothing')

entry_points = {'Initialize', 'Finalize', 'GetPackageInfoTable'}
libraries = sorted(glob.glob(os.path.join(prefix, 'lib*', '**', 'libbarcd*.so'), recursive=True))
if len(libraries) < 7:
    sys.exit('check_exports: expected seven libraries, found %s' % libraries)
faults = []
for lib in libraries:
    out = subprocess.run(['nm', '-D', '--defined-only', '-C', lib], capture_output=True,
                         text=True, check=True).stdout
    for line in out.splitlines():
        parts = line.split(' ', 2)
        if len(parts) < 3:
            continue
        name = parts[2]
        base = name
        for lead in ('typeinfo name for ', 'typeinfo for ', 'vtable for ', 'VTT for ',
                     'non-virtual thunk to ', 'virtual thunk to ', 'guard variable for '):
            if base.startswith(lead):
                base = base[len(lead):]
        qualified = base.split('(')[0].strip()
        why = None
        if 'nlohmann' in name:
            why = 'a nlohmann symbol'
        elif '::' not in base:
            if not (lib.endswith('libbarcd-package.so') and base in entry_points):
                why = 'a C symbol'
        elif not base.startswith('barcd::'):
            why = 'not of namespace barcd'
        elif qualified in private:
            why = 'a private member'
        if why:
            faults.append('%s: %s: %s' % (os.path.basename(lib), why, name))
if faults:
    sys.exit('check_exports:\n' + '\n'.join(faults))
print('check_exports: %d libraries export only barcd\'s public names (%d private members '
      'checked)' % (len(libraries), len(private)))
