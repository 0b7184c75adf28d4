{ A stand-in for the ERP host, written as the host is: in Pascal, Delphi
  mode, declaring the module's entries with the host's calling conventions.
  It loads the module by path, hands it the settings text read from a file
  and calls the entries in the host's order, and it checks around every call
  that the stack pointer is the same before and after: a callee that removes
  too much or too little, or arguments taken from the wrong place, show up
  there (or as a crash). So does a change of the floating-point control
  (exception masks, precision) that the module fails to undo.

    NeoGridHost MODULE SETTINGS_FILE [--company N]...
                [--console | --console-modeless [--quit-after S]] [--hold]

  --console opens the console modally: the call returns when it is closed.
  --console-modeless opens it without waiting; the host then lends the
  module its thread (NeoGridProcessEvents) until every window is closed or S
  seconds have passed. After LibExit the host unloads the module and tells
  how many threads the process has left; with --hold it then waits until its
  standard input ends, so that a test can look at the process and the
  database before it exits.

  Exit status: 0 when every call succeeded with the stack pointer kept, 1
  when an entry reported an error or moved the stack pointer, 2 for bad
  arguments, 3 when the module cannot be loaded. }
program NeoGridHost;

{$mode delphi}
{$H+}
{$asmmode intel}

uses
  SysUtils, Classes, DynLibs;

type
  { As the ERP host declares them. }
  TDBSyncXE = procedure(Reserved1, Reserved2: Pointer; Settings: PAnsiChar); register;
  TSetEmpresa = procedure(Empresa: Double); stdcall;
  TExConsole = procedure(Reserved: Pointer; Modal: Boolean); register;
  TLibExit = procedure;
  { The module's two C entries for hosts like this one. }
  TLastError = function: PAnsiChar; cdecl;
  TProcessEvents = function(Milliseconds: LongInt): LongInt; cdecl;

var
  Status: Integer = 0;
  Lib: TLibHandle;
  LastError: TLastError;

procedure Say(const Text: string);
begin
  WriteLn(ErrOutput, 'neogrid-host: ', Text);
  Flush(ErrOutput);
end;

function Usage: Integer;
begin
  WriteLn(ErrOutput, 'usage: NeoGridHost MODULE SETTINGS_FILE [--company N]... ' +
    '[--console | --console-modeless [--quit-after SECONDS]] [--hold]');
  Result := 2;
end;

function Entry(const Name: string): Pointer;
begin
  Result := GetProcedureAddress(Lib, Name);
  if Result = nil then
  begin
    Say('the module does not export ' + Name);
    Halt(3);
  end;
end;

{ The host's floating-point control: exception masks, precision, rounding. }
function FloatControl: string;
begin
  Result := Format('x87 %.4x, SSE %.8x', [Get8087CW, GetMXCSR and $FFC0]);
end;

{ Reports the outcome of the entry just called: its error text, and whether
  it left the stack pointer and the floating-point control as it found them. }
function Report(const Name: string; Before, After: PtrUInt; const FloatBefore: string): Boolean;
var
  E: PAnsiChar;
begin
  Result := True;
  if FloatControl <> FloatBefore then
  begin
    Say(Format('%s changed the floating-point control from %s to %s', [Name, FloatBefore, FloatControl]));
    Status := 1;
    Result := False;
  end;
  if Before <> After then
  begin
    Say(Format('%s moved the stack pointer by %d bytes', [Name, PtrInt(After - Before)]));
    Status := 1;
    Result := False;
  end
  else
    Say(Name + ' kept the stack pointer');
  E := LastError();
  if (E <> nil) and (E^ <> #0) then
  begin
    Say(Name + ' failed: ' + string(E));
    Status := 1;
    Result := False;
  end
  else
    Say(Name + ' ok');
end;

{ Each call sits between two reads of ESP in the same frame. The reserved
  words carry marks instead of zeros, so that a module reading its
  arguments from the wrong registers is not helped by a lucky nil. }
function CallDBSyncXE(F: TDBSyncXE; Settings: PAnsiChar): Boolean;
var
  Before, After: PtrUInt;
  Float: string;
begin
  Float := FloatControl;
  asm
    mov Before, esp
  end;
  F(Pointer($5EED0001), Pointer($5EED0002), Settings);
  asm
    mov After, esp
  end;
  Result := Report('DBSyncXE', Before, After, Float);
end;

function CallSetEmpresa(F: TSetEmpresa; Empresa: Double): Boolean;
var
  Before, After: PtrUInt;
  Float: string;
begin
  Float := FloatControl;
  asm
    mov Before, esp
  end;
  F(Empresa);
  asm
    mov After, esp
  end;
  Result := Report('SetEmpresa', Before, After, Float);
end;

function CallExConsole(F: TExConsole; Modal: Boolean): Boolean;
var
  Before, After: PtrUInt;
  Float: string;
begin
  Float := FloatControl;
  asm
    mov Before, esp
  end;
  F(Pointer($5EED0003), Modal);
  asm
    mov After, esp
  end;
  Result := Report('Ex_F_IntegracaoNeoGridVirivovo', Before, After, Float);
end;

function CallLibExit(F: TLibExit): Boolean;
var
  Before, After: PtrUInt;
  Float: string;
begin
  Float := FloatControl;
  asm
    mov Before, esp
  end;
  F();
  asm
    mov After, esp
  end;
  Result := Report('LibExit', Before, After, Float);
end;

{ Threads of this process, from the kernel's view of it; -1 where unknown. }
function ThreadCount: Integer;
var
  Lines: TStringList;
  I: Integer;
begin
  Result := -1;
{$IFDEF LINUX}
  Lines := TStringList.Create;
  try
    Lines.LoadFromFile('/proc/self/status');
    for I := 0 to Lines.Count - 1 do
      if Copy(Lines[I], 1, 8) = 'Threads:' then
        Result := StrToIntDef(Trim(Copy(Lines[I], 9, MaxInt)), -1);
  finally
    Lines.Free;
  end;
{$ENDIF}
end;

function ReadFileText(const Path: string; out Text: AnsiString): Boolean;
var
  S: TFileStream;
begin
  Result := False;
  try
    S := TFileStream.Create(Path, fmOpenRead or fmShareDenyNone);
    try
      SetLength(Text, S.Size);
      if S.Size > 0 then
        S.ReadBuffer(Text[1], S.Size);
      Result := True;
    finally
      S.Free;
    end;
  except
    on EStreamError do
      Result := False;
  end;
end;

type
  TConsoleMode = (cmNone, cmModal, cmModeless);

var
  ModulePath, Line: string;
  Settings: AnsiString;
  Companies: array of Double;
  Console: TConsoleMode = cmNone;
  QuitAfter: Double = -1;
  Hold: Boolean = False;
  I, Code, Visible: Integer;
  Value: Double;
  Started: QWord;
  DBSyncXE: TDBSyncXE;
  SetEmpresa: TSetEmpresa;
  ExConsole: TExConsole;
  LibExit: TLibExit;
  ProcessEvents: TProcessEvents;
  Waited: Double;
begin
  if ParamCount < 2 then
    Halt(Usage);
  ModulePath := ParamStr(1);
  if not ReadFileText(ParamStr(2), Settings) then
  begin
    Say('cannot read ' + ParamStr(2));
    Halt(2);
  end;
  I := 3;
  while I <= ParamCount do
  begin
    if (ParamStr(I) = '--company') and (I < ParamCount) then
    begin
      Inc(I);
      Val(ParamStr(I), Value, Code);
      if Code <> 0 then
        Halt(Usage);
      SetLength(Companies, Length(Companies) + 1);
      Companies[High(Companies)] := Value;
    end
    else if ParamStr(I) = '--console' then
      Console := cmModal
    else if ParamStr(I) = '--console-modeless' then
      Console := cmModeless
    else if (ParamStr(I) = '--quit-after') and (I < ParamCount) then
    begin
      Inc(I);
      Val(ParamStr(I), QuitAfter, Code);
      if (Code <> 0) or (QuitAfter < 0) then
        Halt(Usage);
    end
    else if ParamStr(I) = '--hold' then
      Hold := True
    else
      Halt(Usage);
    Inc(I);
  end;

  Say(Format('threads before loading: %d', [ThreadCount]));
  Lib := LoadLibrary(ModulePath);
  if Lib = NilHandle then
  begin
    Say('cannot load ' + ModulePath + ': ' + GetLoadErrorStr);
    Halt(3);
  end;
  DBSyncXE := TDBSyncXE(Entry('DBSyncXE'));
  SetEmpresa := TSetEmpresa(Entry('SetEmpresa'));
  ExConsole := TExConsole(Entry('Ex_F_IntegracaoNeoGridVirivovo'));
  LibExit := TLibExit(Entry('LibExit'));
  LastError := TLastError(Entry('NeoGridLastError'));
  ProcessEvents := TProcessEvents(Entry('NeoGridProcessEvents'));

  if LastError()^ <> #0 then
  begin
    Say('loading the module failed: ' + string(LastError()));
    Status := 1;
  end;
  if (Status = 0) and CallDBSyncXE(DBSyncXE, PAnsiChar(Settings)) then
  begin
    for I := 0 to High(Companies) do
      CallSetEmpresa(SetEmpresa, Companies[I]);
    if Console <> cmNone then
    begin
      Started := GetTickCount64;
      if CallExConsole(ExConsole, Console = cmModal) then
      begin
        Say(Format('console call returned after %d ms with %d windows open',
          [GetTickCount64 - Started, ProcessEvents(0)]));
        if Console = cmModeless then
        begin
          { No event loop of its own: lend the module the thread. }
          Waited := 0;
          repeat
            Visible := ProcessEvents(100);
            Waited := Waited + 0.1;
          until (Visible = 0) or ((QuitAfter >= 0) and (Waited >= QuitAfter));
        end;
      end;
    end;
  end;
  CallLibExit(LibExit);
  if not UnloadLibrary(Lib) then
  begin
    Say('unloading the module failed');
    Status := 1;
  end;
  Say(Format('threads after unloading: %d', [ThreadCount]));
  if Hold then
  begin
    Say('holding until standard input ends');
    while not Eof(Input) do
      ReadLn(Input, Line);
  end;
  Halt(Status);
end.
